-- Template database: the user table and one empty model of each data table.
-- A user's own database is cloned from these models with "create table X like asjk.X",
-- so these definitions are the single definition of every user database.
-- Safe to run again: nothing here drops or changes existing data.
--
-- Several columns are reached by position in "select *" results; keep the order:
--   ptsz 0-6, jcxq 3-6, dsmx 7 and 9, kyye 0-13, gsxx 0-5.

CREATE DATABASE IF NOT EXISTS asjk CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE asjk;

-- Users. The name is the key and compares without regard to letter case.
-- pass holds an Argon2 hash string (or an old scrambled password until its next login).
CREATE TABLE IF NOT EXISTS xtyh (
    czy   VARCHAR(64)  NOT NULL,
    pass  VARCHAR(255) NULL,
    czyqx VARCHAR(6)   NOT NULL DEFAULT '111111',
    PRIMARY KEY (czy)
) ENGINE=InnoDB;

-- Lending platforms.
CREATE TABLE IF NOT EXISTS ptsz (
    ryid     INT           NOT NULL AUTO_INCREMENT,
    平台名称 VARCHAR(10)   NOT NULL,
    还款方式 INT           NOT NULL DEFAULT 0,
    利率     DECIMAL(6,2)  NOT NULL DEFAULT 0,
    管理费   DECIMAL(6,2)  NOT NULL DEFAULT 0,
    网址     VARCHAR(50)   NOT NULL DEFAULT '',
    可用余额 DECIMAL(16,2) NOT NULL DEFAULT 0,
    预期回收率 DECIMAL(6,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (ryid),
    UNIQUE KEY uq_ptsz_name (平台名称)
) ENGINE=InnoDB;

-- Loans.
CREATE TABLE IF NOT EXISTS jcxq (
    JLID       INT           NOT NULL AUTO_INCREMENT,
    平台名称   VARCHAR(10)   NOT NULL,
    借出日期   DATE          NULL,
    借出金额   DECIMAL(16,2) NOT NULL DEFAULT 0,
    待收利息   DECIMAL(16,2) NOT NULL DEFAULT 0,
    已收本金   DECIMAL(16,2) NOT NULL DEFAULT 0,
    已收利息   DECIMAL(16,2) NOT NULL DEFAULT 0,
    借出期限   VARCHAR(10)   NOT NULL DEFAULT '',
    还款方式   INT           NOT NULL DEFAULT 0,
    利率       DECIMAL(6,2)  NOT NULL DEFAULT 0,
    管理费     DECIMAL(6,2)  NOT NULL DEFAULT 0,
    固定还款日 INT           NOT NULL DEFAULT 1,
    奖励金额   DECIMAL(16,2) NOT NULL DEFAULT 0,
    期号       VARCHAR(10)   NOT NULL DEFAULT '',
    到期日期   DATE          NULL,
    最近收款日 DATE          NULL,
    -- Principal that will never come back: its platform was deleted with the claim open.
    -- Outstanding principal is 借出金额 - 已收本金 - 坏账本金.
    坏账本金   DECIMAL(16,2) NOT NULL DEFAULT 0,
    已回收     DECIMAL(16,2) NOT NULL DEFAULT 0,
    -- The day of the loan's latest early repayment (提前还款); null when it had none.
    提前还款日 DATE          NULL,
    PRIMARY KEY (JLID),
    KEY ix_jcxq_platform (平台名称)
) ENGINE=InnoDB;

-- Instalments, reward rows and transfer rows.
CREATE TABLE IF NOT EXISTS dsmx (
    gjid     INT           NOT NULL AUTO_INCREMENT,
    jgid     INT           NOT NULL,
    平台名称 VARCHAR(10)   NOT NULL,
    期号     VARCHAR(10)   NOT NULL,
    待收     DECIMAL(16,2) NOT NULL DEFAULT 0,
    本金     DECIMAL(16,2) NOT NULL DEFAULT 0,
    利息     DECIMAL(16,2) NOT NULL DEFAULT 0,
    到期时间 DATE          NULL,
    还款方式 VARCHAR(10)   NOT NULL DEFAULT '',
    是否还款 VARCHAR(2)    NOT NULL DEFAULT '否',
    PRIMARY KEY (gjid),
    KEY ix_dsmx_loan (jgid),
    KEY ix_dsmx_state_due (是否还款, 到期时间),
    KEY ix_dsmx_platform (平台名称)
) ENGINE=InnoDB;

-- Available balance by month: one row per calendar year (id = the year).
CREATE TABLE IF NOT EXISTS kyye (
    id   INT           NOT NULL,
    ncye DECIMAL(16,2) NOT NULL DEFAULT 0,
    y1   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y2   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y3   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y4   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y5   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y6   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y7   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y8   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y9   DECIMAL(16,2) NOT NULL DEFAULT 0,
    y10  DECIMAL(16,2) NOT NULL DEFAULT 0,
    y11  DECIMAL(16,2) NOT NULL DEFAULT 0,
    y12  DECIMAL(16,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (id)
) ENGINE=InnoDB;

-- Income records.
CREATE TABLE IF NOT EXISTS srtj (
    dwid INT           NOT NULL AUTO_INCREMENT,
    类别 VARCHAR(10)   NOT NULL,
    金额 DECIMAL(16,2) NOT NULL DEFAULT 0,
    备注 VARCHAR(10)   NOT NULL DEFAULT '无',
    时间 DATE          NULL,
    PRIMARY KEY (dwid)
) ENGINE=InnoDB;

-- Company information: at most one row. The key sits after the six fields.
CREATE TABLE IF NOT EXISTS gsxx (
    公司名称 VARCHAR(50) NOT NULL DEFAULT '',
    公司地址 VARCHAR(50) NOT NULL DEFAULT '',
    邮政编码 VARCHAR(6)  NOT NULL DEFAULT '',
    负责人   VARCHAR(10) NOT NULL DEFAULT '',
    联系电话 VARCHAR(30) NOT NULL DEFAULT '',
    移动电话 VARCHAR(30) NOT NULL DEFAULT '',
    gsid     INT         NOT NULL AUTO_INCREMENT,
    PRIMARY KEY (gsid)
) ENGINE=InnoDB;

-- The journal of every change to a platform's 可用余额, written in the transaction that makes
-- the change: the platform (by its name then), the change and the balance before and after,
-- when, what caused it (原因: 新增借款, 删除借款, 确定回款, 债权转让, 提前还款, 修改余额, 删除平台,
-- 回收, and from statements 充值, 提现, 奖励 and 撤销导入), the
-- platform's ryid (a platform added again under an old name is another platform), and the
-- loan and instalment it belongs to (0: none). Rows are only ever added.
CREATE TABLE IF NOT EXISTS yels (
    lsid     INT           NOT NULL AUTO_INCREMENT,
    平台名称 VARCHAR(10)   NOT NULL,
    金额     DECIMAL(16,2) NOT NULL DEFAULT 0,
    变动前   DECIMAL(16,2) NOT NULL DEFAULT 0,
    变动后   DECIMAL(16,2) NOT NULL DEFAULT 0,
    时间     DATETIME      NOT NULL,
    原因     VARCHAR(10)   NOT NULL,
    ryid     INT           NOT NULL DEFAULT 0,
    jgid     INT           NOT NULL DEFAULT 0,
    gjid     INT           NOT NULL DEFAULT 0,
    PRIMARY KEY (lsid),
    KEY ix_yels_loan (jgid),
    KEY ix_yels_platform (平台名称)
) ENGINE=InnoDB;

-- A platform's status through time (正常, 逾期, 清退中, 已清退, 失联): each change with the day it
-- took effect and a note. The latest row by 日期 (then ztid) is the status now; a platform
-- without rows is 正常. ryid tells a platform added again under an old name from the old one.
CREATE TABLE IF NOT EXISTS ptzt (
    ztid     INT           NOT NULL AUTO_INCREMENT,
    ryid     INT           NOT NULL,
    平台名称 VARCHAR(10)   NOT NULL,
    状态     VARCHAR(10)   NOT NULL,
    日期     DATE          NOT NULL,
    备注     VARCHAR(50)   NOT NULL DEFAULT '',
    PRIMARY KEY (ztid),
    KEY ix_ptzt_platform (ryid)
) ENGINE=InnoDB;

-- Write-offs (核销): a loan's open instalments that will not come (their rows get the state
-- "核"), with the principal that became 坏账本金 and the interest that left 待收利息. An undone
-- write-off keeps its row with the day it was undone.
CREATE TABLE IF NOT EXISTS hxjl (
    hxid     INT           NOT NULL AUTO_INCREMENT,
    jgid     INT           NOT NULL,
    平台名称 VARCHAR(10)   NOT NULL,
    日期     DATE          NOT NULL,
    本金     DECIMAL(16,2) NOT NULL DEFAULT 0,
    利息     DECIMAL(16,2) NOT NULL DEFAULT 0,
    撤销日期 DATE          NULL,
    PRIMARY KEY (hxid),
    KEY ix_hxjl_loan (jgid)
) ENGINE=InnoDB;

-- Recoveries (回收): a payout from a wind-down or a court for a platform's written-off
-- principal, credited to its 可用余额 or paid out to the bank (去向: 可用余额 or 已提现) ...
CREATE TABLE IF NOT EXISTS hsjl (
    hsid     INT           NOT NULL AUTO_INCREMENT,
    ryid     INT           NOT NULL,
    平台名称 VARCHAR(10)   NOT NULL,
    日期     DATE          NOT NULL,
    金额     DECIMAL(16,2) NOT NULL DEFAULT 0,
    去向     VARCHAR(10)   NOT NULL,
    备注     VARCHAR(50)   NOT NULL DEFAULT '',
    PRIMARY KEY (hsid),
    KEY ix_hsjl_platform (ryid)
) ENGINE=InnoDB;

-- ... and what of it each loan got, in proportion to what the loan still had outstanding.
CREATE TABLE IF NOT EXISTS hsmx (
    hmid     INT           NOT NULL AUTO_INCREMENT,
    hsid     INT           NOT NULL,
    jgid     INT           NOT NULL,
    金额     DECIMAL(16,2) NOT NULL DEFAULT 0,
    PRIMARY KEY (hmid),
    KEY ix_hsmx_recovery (hsid),
    KEY ix_hsmx_loan (jgid)
) ENGINE=InnoDB;

-- Statement imports: the file (its name and SHA-256), when, the platforms whose rows it
-- changed ("|" between names), how many lines it had and applied, and what undoing it needs
-- (还原: the loans' rows before and after, and the balances it moved, as ASCII JSON).
CREATE TABLE IF NOT EXISTS drjl (
    drid     INT           NOT NULL AUTO_INCREMENT,
    文件名   VARCHAR(255)  NOT NULL DEFAULT '',
    哈希     CHAR(64)      NOT NULL DEFAULT '',
    时间     DATETIME      NOT NULL,
    平台     VARCHAR(255)  NOT NULL DEFAULT '',
    行数     INT           NOT NULL DEFAULT 0,
    应用     INT           NOT NULL DEFAULT 0,
    还原     MEDIUMTEXT    NULL,
    PRIMARY KEY (drid)
) ENGINE=InnoDB;

-- The lines of an import: where each stood in the file, its fingerprint (the same line read
-- again from an overlapping statement has the same one), its date, amount and kind, whether it
-- was applied, what it did (结果) and the instalment or loan it went to.
CREATE TABLE IF NOT EXISTS drmx (
    dmid     INT           NOT NULL AUTO_INCREMENT,
    drid     INT           NOT NULL,
    行号     INT           NOT NULL DEFAULT 0,
    平台名称 VARCHAR(10)   NOT NULL DEFAULT '',
    指纹     CHAR(40)      NOT NULL,
    日期     DATE          NULL,
    金额     DECIMAL(16,2) NOT NULL DEFAULT 0,
    类别     VARCHAR(10)   NOT NULL DEFAULT '',
    已应用   INT           NOT NULL DEFAULT 0,
    结果     VARCHAR(100)  NOT NULL DEFAULT '',
    jgid     INT           NOT NULL DEFAULT 0,
    gjid     INT           NOT NULL DEFAULT 0,
    PRIMARY KEY (dmid),
    KEY ix_drmx_import (drid),
    KEY ix_drmx_fingerprint (平台名称, 指纹)
) ENGINE=InnoDB;

-- Import profiles: how a platform's statements are read (columns, rules, encoding), kept per
-- platform and header (表头: SHA-1 of the header's cells), as ASCII JSON.
CREATE TABLE IF NOT EXISTS drpz (
    pzid     INT           NOT NULL AUTO_INCREMENT,
    平台名称 VARCHAR(10)   NOT NULL,
    表头     CHAR(40)      NOT NULL,
    配置     TEXT          NOT NULL,
    时间     DATETIME      NOT NULL,
    PRIMARY KEY (pzid),
    UNIQUE KEY uq_drpz_profile (平台名称, 表头)
) ENGINE=InnoDB;

-- Columns added after the first version, for template databases made before them.
ALTER TABLE jcxq ADD COLUMN IF NOT EXISTS 坏账本金 DECIMAL(16,2) NOT NULL DEFAULT 0 AFTER 最近收款日;
-- What recoveries brought back of 坏账本金 (the sum of the loan's hsmx rows).
ALTER TABLE jcxq ADD COLUMN IF NOT EXISTS 已回收 DECIMAL(16,2) NOT NULL DEFAULT 0 AFTER 坏账本金;
-- The share of its written-off principal the user expects a platform to pay back, percent.
ALTER TABLE ptsz ADD COLUMN IF NOT EXISTS 预期回收率 DECIMAL(6,2) NOT NULL DEFAULT 0 AFTER 可用余额;
ALTER TABLE jcxq ADD COLUMN IF NOT EXISTS 提前还款日 DATE NULL AFTER 已回收;

-- Who has the ledger open on a shared server: one row per running program, its heartbeat set
-- every 30 s by the server's clock, and the number of transactions it stored, which the other
-- programs watch to read their views again. Not a table of the ledger's records: backups leave
-- it out, and only ledgers on a shared server have it.
CREATE TABLE IF NOT EXISTS zbhh (
    hhid     INT          NOT NULL AUTO_INCREMENT,
    主机     VARCHAR(64)  NOT NULL DEFAULT '',
    账户     VARCHAR(80)  NOT NULL DEFAULT '',
    开始时间 DATETIME     NOT NULL,
    心跳时间 DATETIME     NOT NULL,
    变更次数 BIGINT       NOT NULL DEFAULT 0,
    PRIMARY KEY (hhid)
) ENGINE=InnoDB;
