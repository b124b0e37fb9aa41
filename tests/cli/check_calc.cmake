# Runs corvalt-calc (-DCALC=path) on the worked schedules and on bad options.
# The JSON is compared as text: scripts depend on its exact form, key order included.

if(NOT CALC)
    message(FATAL_ERROR "pass -DCALC=<path to corvalt-calc>")
endif()

set(failures 0)

function(expect_json name expected)
    execute_process(COMMAND ${CALC} ${ARGN} --json
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "\n$" "" out "${out}")
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
        message(SEND_ERROR "${name}: exit ${rc}, stderr '${err}'\n  got:      ${out}\n  expected: ${expected}")
    endif()
endfunction()

function(expect_rejected name)
    execute_process(COMMAND ${CALC} ${ARGN}
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX MATCHALL "\n" newlines "${err}")
    list(LENGTH newlines lines)
    if(NOT rc EQUAL 2 OR NOT lines EQUAL 1 OR NOT err MATCHES "^corvalt-calc: " OR NOT out STREQUAL "")
        message(SEND_ERROR "${name}: expected exit 2 and one stderr line, got exit ${rc}, stderr '${err}', stdout '${out}'")
    endif()
endfunction()

set(m0 "按月每月付息")
set(m1 "按日每月付息")
set(m2 "按月等额本息")
set(m3 "到期还本付息")

expect_json("method 0"
    [=[{"end_date":"2016-04-15","interest_total":"300.00","rows":[{"no":1,"period":"1/3","amount":"100.00","principal":"0.00","interest":"100.00","due":"2016-02-15","days":31,"method":"按月每月付息","platform":""},{"no":2,"period":"2/3","amount":"100.00","principal":"0.00","interest":"100.00","due":"2016-03-15","days":29,"method":"按月每月付息","platform":""},{"no":3,"period":"3/3","amount":"10100.00","principal":"10000.00","interest":"100.00","due":"2016-04-15","days":31,"method":"按月每月付息","platform":""}]}]=]
    --amount 10000 --date 2016-01-15 --term 3 --unit month --method 0 --rate 12)

expect_json("method 0, fee 10, platform"
    [=[{"end_date":"2016-04-15","interest_total":"270.00","rows":[{"no":1,"period":"1/3","amount":"90.00","principal":"0.00","interest":"90.00","due":"2016-02-15","days":31,"method":"按月每月付息","platform":"人人\"贷\""},{"no":2,"period":"2/3","amount":"90.00","principal":"0.00","interest":"90.00","due":"2016-03-15","days":29,"method":"按月每月付息","platform":"人人\"贷\""},{"no":3,"period":"3/3","amount":"10090.00","principal":"10000.00","interest":"90.00","due":"2016-04-15","days":31,"method":"按月每月付息","platform":"人人\"贷\""}]}]=]
    --amount 10000 --date 2016-01-15 --term 3 --unit 月 --method 0 --rate 12 --fee 10 --day 15 --reward 50
    "--platform=人人\"贷\"")

expect_json("method 1"
    [=[{"end_date":"2016-04-10","interest_total":"299.16","rows":[{"no":1,"period":"1/4","amount":"32.87","principal":"0.00","interest":"32.87","due":"2016-01-20","days":10,"method":"按日每月付息","platform":""},{"no":2,"period":"2/4","amount":"101.91","principal":"0.00","interest":"101.91","due":"2016-02-20","days":31,"method":"按日每月付息","platform":""},{"no":3,"period":"3/4","amount":"95.34","principal":"0.00","interest":"95.34","due":"2016-03-20","days":29,"method":"按日每月付息","platform":""},{"no":4,"period":"4/4","amount":"10069.04","principal":"10000.00","interest":"69.04","due":"2016-04-10","days":21,"method":"按日每月付息","platform":""}]}]=]
    --amount 10000 --date 2016-01-10 --term 3 --unit month --method 1 --rate 12 --day 20)

expect_json("method 1, 90 days"
    [=[{"end_date":"2016-04-09","interest_total":"295.87","rows":[{"no":1,"period":"1/4","amount":"32.87","principal":"0.00","interest":"32.87","due":"2016-01-20","days":10,"method":"按日每月付息","platform":""},{"no":2,"period":"2/4","amount":"101.91","principal":"0.00","interest":"101.91","due":"2016-02-20","days":31,"method":"按日每月付息","platform":""},{"no":3,"period":"3/4","amount":"95.34","principal":"0.00","interest":"95.34","due":"2016-03-20","days":29,"method":"按日每月付息","platform":""},{"no":4,"period":"4/4","amount":"10065.75","principal":"10000.00","interest":"65.75","due":"2016-04-09","days":20,"method":"按日每月付息","platform":""}]}]=]
    --amount 10000 --date 2016-01-10 --term 90 --unit 天 --method 1 --rate 12 --day 20)

expect_json("method 1, loan month lacks the day"
    [=[{"end_date":"2016-04-10","interest_total":"197.25","rows":[{"no":1,"period":"1/3","amount":"62.46","principal":"0.00","interest":"62.46","due":"2016-02-29","days":19,"method":"按日每月付息","platform":""},{"no":2,"period":"2/3","amount":"98.63","principal":"0.00","interest":"98.63","due":"2016-03-30","days":30,"method":"按日每月付息","platform":""},{"no":3,"period":"3/3","amount":"10036.16","principal":"10000.00","interest":"36.16","due":"2016-04-10","days":11,"method":"按日每月付息","platform":""}]}]=]
    --amount 10000 --date 2016-02-10 --term 2 --unit month --method 1 --rate 12 --day 30)

expect_json("method 0, loan on the 31st keeps February"
    [=[{"end_date":"2026-04-30","interest_total":"300.00","rows":[{"no":1,"period":"1/3","amount":"100.00","principal":"0.00","interest":"100.00","due":"2026-02-28","days":28,"method":"按月每月付息","platform":""},{"no":2,"period":"2/3","amount":"100.00","principal":"0.00","interest":"100.00","due":"2026-03-31","days":31,"method":"按月每月付息","platform":""},{"no":3,"period":"3/3","amount":"10100.00","principal":"10000.00","interest":"100.00","due":"2026-04-30","days":30,"method":"按月每月付息","platform":""}]}]=]
    --amount 10000 --date 2026-01-31 --term 3 --unit month --method 0 --rate 12)

expect_json("method 2, fee 10"
    [=[{"end_date":"2016-04-15","interest_total":"180.59","rows":[{"no":1,"period":"1/3","amount":"3390.22","principal":"3300.22","interest":"90.00","due":"2016-02-15","days":31,"method":"按月等额本息","platform":""},{"no":2,"period":"2/3","amount":"3393.52","principal":"3333.22","interest":"60.30","due":"2016-03-15","days":29,"method":"按月等额本息","platform":""},{"no":3,"period":"3/3","amount":"3396.85","principal":"3366.56","interest":"30.29","due":"2016-04-15","days":31,"method":"按月等额本息","platform":""}]}]=]
    --amount 10000 --date 2016-01-15 --term 3 --unit month --method 2 --rate 12 --fee 10)

expect_json("method 3, months"
    [=[{"end_date":"2016-04-15","interest_total":"300.00","rows":[{"no":1,"period":"1/1","amount":"10300.00","principal":"10000.00","interest":"300.00","due":"2016-04-15","days":91,"method":"到期还本付息","platform":""}]}]=]
    --amount 10000 --date 2016-01-15 --term 3 --unit month --method 3 --rate 12)

expect_json("method 3, days"
    [=[{"end_date":"2016-04-14","interest_total":"295.89","rows":[{"no":1,"period":"1/1","amount":"10295.89","principal":"10000.00","interest":"295.89","due":"2016-04-14","days":90,"method":"到期还本付息","platform":""}]}]=]
    --amount 10000 --date 2016-01-15 --term 90 --unit day --method 3 --rate 12)

# The 12-month annuity: equal payment, last row, and the interest total.
execute_process(COMMAND ${CALC} --amount 10000 --date 2016-01-15 --term 12 --unit month --method 2 --rate 12 --json
    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
foreach(part
        [=[{"end_date":"2017-01-15","interest_total":"661.87","rows":[{"no":1,"period":"1/12","amount":"888.49","principal":"788.49","interest":"100.00","due":"2016-02-15","days":31,]=]
        [=[{"no":12,"period":"12/12","amount":"888.49","principal":"879.69","interest":"8.80","due":"2017-01-15","days":31,"method":"按月等额本息","platform":""}]}]=])
    string(FIND "${out}" "${part}" at)
    if(NOT rc EQUAL 0 OR at EQUAL -1)
        message(SEND_ERROR "method 2, 12 months: '${part}' not in '${out}'")
    endif()
endforeach()

# The default table: headings, the end date and the interest total.
execute_process(COMMAND ${CALC} --amount 10000 --date 2016-01-15 --term 3 --unit month --method 0 --rate 12
    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^期号 +待收 +本金 +利息 +到期日期 +计息天数\n"
        OR NOT out MATCHES "\n3/3 +10100\\.00 +10000\\.00 +100\\.00 +2016-04-15 +31\n"
        OR NOT out MATCHES "结束日期 +2016-04-15\n" OR NOT out MATCHES "待收利息 +300\\.00\n")
    message(SEND_ERROR "table output unexpected (exit ${rc}):\n${out}")
endif()

set(ok --amount 10000 --date 2016-01-15 --unit month --method 0 --rate 12)
expect_rejected("no options")
expect_rejected("missing term" ${ok})
expect_rejected("missing amount" --date 2016-01-15 --term 3 --unit month --method 0 --rate 12)
expect_rejected("amount not a number" --amount abc --date 2016-01-15 --term 3 --unit month --method 0 --rate 12)
expect_rejected("amount with three decimals" --amount 1.005 --date 2016-01-15 --term 3 --unit month --method 0 --rate 12)
expect_rejected("not a date" ${ok} --term 3 --date 2016-02-30)
expect_rejected("date form" --amount 1 --date 15.01.2016 --term 3 --unit month --method 0 --rate 12)
expect_rejected("term 61 months" ${ok} --term 61)
expect_rejected("term 0" ${ok} --term 0)
expect_rejected("term 1826 days" --amount 1 --date 2016-01-15 --term 1826 --unit day --method 1 --rate 12)
expect_rejected("unit" --amount 1 --date 2016-01-15 --term 3 --unit year --method 1 --rate 12)
expect_rejected("method 4" --amount 1 --date 2016-01-15 --term 3 --unit month --method 4 --rate 12)
expect_rejected("rate above 100" --amount 1 --date 2016-01-15 --term 3 --unit month --method 0 --rate 100.01)
expect_rejected("negative fee" ${ok} --term 3 --fee -1)
expect_rejected("day 32" ${ok} --term 3 --day 32)
expect_rejected("day 0" ${ok} --term 3 --day 0)
expect_rejected("method 0, another day than the date's" ${ok} --term 3 --day 20)
expect_rejected("method 2, another day than the date's" --amount 10000 --date 2016-01-15 --term 3 --unit month --method 2 --rate 12 --day 20)
expect_rejected("method 2, term in days" --amount 10000 --date 2016-01-15 --term 90 --unit day --method 2 --rate 12)
expect_rejected("unknown option" ${ok} --term 3 --colour red)
expect_rejected("option twice" ${ok} --term 3 --term 4)
expect_rejected("value missing" ${ok} --term)
expect_rejected("stray argument" ${ok} --term 3 extra)
