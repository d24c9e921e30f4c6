#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Loop {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Loop {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated)]
        let Self {} = self;
        #[warn(unconditional_recursion)]
        fn _fmt() { _fmt() }
        ::core::write!(__formatter, "recursive {self}")
    }
}

